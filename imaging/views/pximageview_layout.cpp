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
    // The test is written as a negation so that NaN, which fails every comparison, ends here as
    // the lowest value and never reaches the integer conversion below.
    if (!(X > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (!(X < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return int32_t(System::Trunc(X));
}

// Rounding cannot leave the 32-bit range once the two limits are passed: 2147483646.7 becomes
// 2147483647 and -2147483647.6 becomes -2147483648, both of which still fit. Halves go to the even
// side, so 2.5 gives 2 and 3.5 gives 4.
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
    // The lookup goes from screen to picture and back. At 400 % position 7 lies in picture pixel
    // 1, whose first screen pixel is 4, so 7 becomes 4. Without tables, without a placed window or
    // at the zoomed size and beyond, the position is returned as it came.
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
    // The limit comes from the longer side as last measured, so the geometry must be current when
    // a new picture is zoomed; SetZoom runs EnsureGeometry first for this reason.
    const int32_t side =
        std::max(FParts.Layout().Geometry.BitmapWidth, FParts.Layout().Geometry.BitmapHeight);
    // With no measured picture there is nothing to limit, and the division below would have a zero
    // divisor.
    if (side <= 0) return Value;
    // Only the upper end is cut. A side of 2000 pixels allows at most MaxZoomedSize / 20 percent,
    // which keeps the zoomed side within MaxZoomedSize. Zero and negative values pass through, so
    // callers have to keep them out.
    return std::min(Value, double(MaxZoomedSize) * 100 / side);
}

void TPxImageView::SetZoomValue(double Value) {
    FParts.Set(KELVOR_PART(State.View.Zoom), ClampZoom(Value), "SetZoomValue", pcNone);
    // Both factors are formed from the stored zoom and not from Value, since ClampZoom may have
    // lowered it.
    FParts.Set(KELVOR_PART(State.View.ZoomD100), FParts.State().View.Zoom / 100, "SetZoomValue", pcNone);
    FParts.Set(KELVOR_PART(State.View.D100Zoom), 100 / FParts.State().View.Zoom, "SetZoomValue", pcNone);
}

// Called on each zoom or scroll change. The two counts are set back to 4 and 2 whatever they stood
// at, and the timer is switched on to work from them.
void TPxImageView::StartDelayedFilter() {
    // At exactly 100 % one picture pixel is one screen pixel and no filter has to follow, so the
    // filter count is left alone. The outline count below is set in any case.
    if (FParts.Options().DelayZoomFilter && FParts.Options().ZoomFilter != rfNone &&
        FParts.State().View.Zoom != 100)
        FParts.Set(KELVOR_PART(State.View.FilterDelay), 4, "StartDelayedFilter", pcNone);
    FParts.Set(KELVOR_PART(State.View.OutlineDelay), 2, "StartDelayedFilter", pcNone);
    DelayTimer()->SetEnabled(true);
}

// Changes the zoom while the picture point in the middle of the client area stays there. It
// neither lays out nor paints; SetZoom does that around it. Example: client width 400, ViewX 100,
// no offset, 100 % to 200 %: the centre is picture column 300, and the new ViewX is 300 * 2 - 200
// = 400.
void TPxImageView::SetZoomNoUpdate(double Value) {
    FParts.Mutate("SetZoomNoUpdate", pcNone, [&](auto& parts) {
        const int32_t halfX = int32_t(uint32_t(GetClientWidth()) >> 1);
        const int32_t halfY = int32_t(uint32_t(GetClientHeight()) >> 1);
        // The offset is the empty margin left of a centred picture. It is taken off because it
        // belongs to the client area and not to the picture.
        const int32_t centreX =
            RoundI((double(parts.State.View.ViewX) + halfX - FParts.Layout().Geometry.OffsetX) *
                   parts.State.View.D100Zoom);
        const int32_t centreY =
            RoundI((double(parts.State.View.ViewY) + halfY - FParts.Layout().Geometry.OffsetY) *
                   parts.State.View.D100Zoom);
        int32_t newX = TruncI(centreX * Value / 100 - halfX);
        int32_t newY = TruncI(centreY * Value / 100 - halfY);
        // The limits are those of the zoom before the change; Update narrows them again from above.
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        parts.State.View.ViewX = std::clamp(newX, 0, std::max(maxX, 0));
        parts.State.View.ViewY = std::clamp(newY, 0, std::max(maxY, 0));
        // This has to come last: the centre and the scroll limits above are worked out with the
        // factors of the old zoom, which this call overwrites.
        SetZoomValue(Value);
    });
}

// Zooms about the middle of the view in two passes under paint locks, then announces the result
// once. The negated test refuses NaN along with zero and negative values, so 100 / Zoom stays
// finite.
void TPxImageView::SetZoom(double Value) {
    if (!(Value > 0)) return;
    // The picture's current size limits the zoom.
    EnsureGeometry();
    Value = ClampZoom(Value);
    // Compared after the clamp, so asking for more than the limit while already at the limit
    // changes nothing and announces nothing.
    if (Value == FParts.State().View.Zoom) return;
    FParts.Mutate("SetZoom", pcNone, [&](auto& parts) {
        const TPxViewState before = parts.State.View;
        {
            // The change is announced once, when it is complete.
            TFlagScope held(parts.State.ViewChangeHeld, true);
            StartDelayedFilter();
            LockPaint();
            SetZoomNoUpdate(Value);
            // Update lays out with the new zoom. If AutoFit, AutoStretch or AutoShrink is on,
            // Relayout replaces the requested zoom with the fitted one, so code after this line
            // must read the zoom from the state and not from Value.
            Update();
            NPUnLockPaint();
            // A view that can show the new zoom lays it out now, and the second pass limits the scroll
            // position by the coordinate tables of the new zoom; a locked or hidden view keeps the tables it
            // has until it is shown (the paint lock defers the work to its outermost close).
            if (ShowsNow()) EnsureLayout();
            LockPaint();
            Update();
            // With the tables of the new zoom in place the position is moved to the start of a
            // picture pixel. At 400 % a ViewX of 7 becomes 4.
            parts.State.View.ViewX = QuantizeViewX(parts.State.View.ViewX);
            parts.State.View.ViewY = QuantizeViewY(parts.State.View.ViewY);
            NPUnLockPaint();
        }
        // This stands outside the inner block on purpose: while ViewChangeHeld is set,
        // AnnounceViewChange returns at once and the change would go unreported.
        AnnounceViewChange(before);
    });
}

// Zooms so that the picture point under X, Y ends in the middle of the client area, as far as the
// scroll limits allow. With picture column 300, a zoom of 200 % and a client width of 400 the
// wanted ViewX is 600 - 200 = 400.
void TPxImageView::ZoomAt(int32_t X, int32_t Y, double Value) {
    FParts.Mutate("ZoomAt", pcNone, [&](auto& parts) {
        LockPaint();
        EnsureLayout();
        // The point must be looked up before SetZoom, while the tables still match what the user
        // sees.
        const int32_t bx = XScr2Bmp(X), by = YScr2Bmp(Y);
        SetZoom(Value);
        // Reads the zoom back from the state, because SetZoom may have clamped it or a fit option
        // may have replaced it.
        SetViewXY(TruncI(bx * parts.State.View.Zoom / 100 - GetClientWidth() / 2),
                  TruncI(by * parts.State.View.Zoom / 100 - GetClientHeight() / 2));
        UnLockPaint();
    });
}

// Gives the border on one side of each axis, which the fit calculations take off twice. The two
// cropped styles have fixed borders; for the others it is half the gap between outer and client
// size, so an outer width of 420 and a client width of 400 give 10. A visible scroll bar counts in
// that gap.
void TPxImageView::CalcEdges(int32_t& X, int32_t& Y) {
    if (FParts.Options().BackgroundStyle == pxbsCropped) {
        X = gEdgeX;
        Y = gEdgeY;
    } else if (FParts.Options().BackgroundStyle == pxbsCropShadow) {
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
    // The smaller ratio wins, so the whole picture fits. A 2000 by 1000 picture in a 1000 by 800
    // control without borders gives 50 and 80, hence 50 %. A zero picture side divides by zero and
    // yields no finite zoom; Fit tests the sizes beforehand and GetOptimalZoom tests the result.
    return std::min((GetHeight() - 2.0 * ey) / (FParts.Layout().Geometry.BitmapHeight / 100.0),
                    (GetWidth() - 2.0 * ex) / (FParts.Layout().Geometry.BitmapWidth / 100.0));
}

// The size arguments only decide whether a fit is wanted at all. The value itself comes from
// GetFitValue, which works with the measured picture and the outer size of the control.
double TPxImageView::GetOptimalZoom(int32_t BmpWidth, int32_t BmpHeight, int32_t AvailWidth,
                                    int32_t AvailHeight, bool Stretch, bool Shrink) {
    if (BmpWidth == 0 || BmpHeight == 0 || AvailWidth == 0 || AvailHeight == 0) return 100;
    // The larger ratio's side decides: smaller than the picture, the shrink flag; else the stretch flag.
    const bool smaller = double(AvailWidth) / BmpWidth > double(AvailHeight) / BmpHeight
                             ? AvailWidth < BmpWidth
                             : AvailHeight < BmpHeight;
    // Example: 400 by 300 available for a 200 by 100 picture gives ratios 2 and 3, so the height
    // decides. 300 is not below 100, the picture would have to grow, and without Stretch it stays
    // at 100 %.
    if (!(smaller ? Shrink : Stretch)) return 100;
    // A fit to a picture the layout has not measured yet has no value: shown at 100 %.
    const double fit = GetFitValue();
    return std::isfinite(fit) ? fit : 100;
}

void TPxImageView::Fit() {
    FParts.Mutate("Fit", pcNone, [&] {
        if (FParts.Layout().Geometry.BitmapWidth == 0 || FParts.Layout().Geometry.BitmapHeight == 0) return;
        // The bars go first because a visible bar widens the gap that CalcEdges measures for the
        // uncropped styles, and the fit would come out too small.
        HideHorizScrollBar();
        HideVertScrollBar();
        SetZoom(GetFitValue());
    });
}

// Fits one side and lets the other run past the view. The size test keeps the divisions below from
// a zero divisor.
void TPxImageView::FitToSide(bool Vertical) {
    if (FParts.Layout().Geometry.BitmapWidth == 0 || FParts.Layout().Geometry.BitmapHeight == 0) return;
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey);
    const double size =
        Vertical ? FParts.Layout().Geometry.BitmapHeight : FParts.Layout().Geometry.BitmapWidth;
    LockPaint();
    // The first zoom assumes the outer size less the borders: height 620, border 10 and a picture
    // of 300 rows give 200 %. The paint lock covers this and the correcting zoom that follows.
    SetZoom((Vertical ? GetHeight() - 2.0 * ey : GetWidth() - 2.0 * ex) * 100 / size);
    // Once more: a scroll bar may have appeared or vanished with the first zoom.
    SetZoom((Vertical ? GetClientHeight() : GetClientWidth()) * 100.0 / size);
    UnLockPaint();
}

void TPxImageView::FitToWidth() {
    FParts.Mutate("FitToWidth", pcNone, [&] { FitToSide(false); });
}

void TPxImageView::FitToHeight() {
    FParts.Mutate("FitToHeight", pcNone, [&] { FitToSide(true); });
}

int32_t TPxImageView::GetIdealZoom() {
    return TruncI(
        GetOptimalZoom(FImage->GetWidth(), FImage->GetHeight(), GetWidth(), GetHeight(), true, true));
}

// Finds the control width that shows the whole zoomed picture. The added 1 makes room for the cut
// fraction: 333 pixels at 50 % are 166.5, cut to 166, and the answer is 167.
int32_t TPxImageView::GetIdealComponentWidth() {
    int32_t w = TruncI(FParts.Layout().Geometry.BitmapWidth / 100.0 * FParts.State().View.Zoom) + 1;
    if (FParts.Options().ScrollBars == ssHorizontal || FParts.Options().ScrollBars == ssBoth)
        w += GetWidth() - GetClientWidth();
    return w;
}

// The vertical counterpart: 250 rows at 33 % are 82.5, cut to 82, which gives 83 before any bar or
// frame is added.
int32_t TPxImageView::GetIdealComponentHeight() {
    int32_t h = TruncI(FParts.Layout().Geometry.BitmapHeight / 100.0 * FParts.State().View.Zoom) + 1;
    if (FParts.Options().ScrollBars == ssVertical || FParts.Options().ScrollBars == ssBoth)
        h += GetHeight() - GetClientHeight();
    return h;
}

void TPxImageView::CenterImage() {
    FParts.Mutate("CenterImage", pcNone, [&] {
        // A picture smaller than the control gives a negative position, such as (300 - 400) / 2 =
        // -50, which SetViewXY raises to 0.
        SetViewXY((FImage->GetWidth() - GetWidth()) / 2, (FImage->GetHeight() - GetHeight()) / 2);
    });
}

// ---------------------------------------------------------------------------------------------------
// Scroll position

void TPxImageView::GetMaxViewXY(int32_t& MaxX, int32_t& MaxY) {
    // Both results are zeroed before anything can return, so callers get valid limits for an empty
    // picture too.
    MaxX = 0;
    MaxY = 0;
    // The extra half picture pixel lets the view scroll slightly past the rounded zoomed size: 100
    // columns at 400 % count as 402 and not 400. CalcPaintCoef holds the first shown pixel inside
    // the picture in that stretch.
    const int32_t zw = TruncI((FParts.Layout().Geometry.BitmapWidth + 0.5) * FParts.State().View.ZoomD100);
    const int32_t zh = TruncI((FParts.Layout().Geometry.BitmapHeight + 0.5) * FParts.State().View.ZoomD100);
    if (zw <= 0 || zh <= 0) return;
    MaxX = zw - GetClientWidth();
    MaxY = zh - GetClientHeight();
    // A limit that still maps to the first picture pixel would scroll by less than one pixel, so
    // it counts as no scrolling. The mapping uses the tables and offsets of the last layout.
    if (MaxX < 0 || ScrToBmp(MaxX, false) == 0) MaxX = 0;
    if (MaxY < 0 || ScrToBmp(MaxY, true) == 0) MaxY = 0;
    // If the whole picture fits the outer size, neither axis scrolls. Otherwise bars could keep
    // each other alive: a 195 by 195 picture in a 200 by 200 control fits, yet bars 17 wide leave
    // a client area of 183 and a limit of 12.
    if (GetWidth() >= zw && GetHeight() >= zh) {
        MaxX = 0;
        MaxY = 0;
    }
}

// Moves a scroll position back to the start of its picture column, so the view does not begin in
// the middle of an enlarged pixel. It reads the tables of the last layout, and after a zoom change
// those must be rebuilt first.
int32_t TPxImageView::QuantizeViewX(int32_t X) {
    return Quantize(X, FParts.Layout().Geometry.ZoomedWidth, FParts.Layout().Tables.ScrToBmpXWin.Length > 0,
                    FParts.Layout().Tables.ScrToBmpX, FParts.Layout().Tables.BmpToScrX);
}

int32_t TPxImageView::QuantizeViewY(int32_t Y) {
    return Quantize(Y, FParts.Layout().Geometry.ZoomedHeight, FParts.Layout().Tables.ScrToBmpYWin.Length > 0,
                    FParts.Layout().Tables.ScrToBmpY, FParts.Layout().Tables.BmpToScrY);
}

// The shared end of each scroll: source rectangle, back buffer, thumbs and announcement, in this
// order. Before is the view as it was, for the comparison at the end.
void TPxImageView::AfterScroll(const TPxViewState& Before, bool Horizontal, bool Vertical) {
    // The source rectangle and the table windows depend on the scroll position. The flag makes
    // EnsureLayout compute them again, now if the view is visible and otherwise when it is next
    // needed.
    FDue.CoefStale = true;
    if (ShowsNow()) EnsureLayout();
    RenderChanged();
    // The thumbs move now; the platform draws them with the frame by the loop's next paint.
    if (Horizontal &&
        (FParts.Options().ScrollBars == ssHorizontal || FParts.Options().ScrollBars == ssBoth) &&
        HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_HORZ,
                              TruncI(FParts.State().View.ViewX / FParts.Layout().Geometry.HScrollUnit), true);
    // The division brings the pixel position into the bar's own range, with the unit
    // UpdateScrollBar stored. For a client size of 400 and a limit of 600, position 300 becomes
    // 19660.
    if (Vertical && (FParts.Options().ScrollBars == ssVertical || FParts.Options().ScrollBars == ssBoth) &&
        HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_VERT,
                              TruncI(FParts.State().View.ViewY / FParts.Layout().Geometry.VScrollUnit), true);
    // Announced last, so that whatever ViewChange runs finds the layout and the thumbs at the new
    // position.
    AnnounceViewChange(Before);
}

// Compares the present view with an earlier copy. A zoom change gives code 1 even if the position
// moved too, a mere scroll gives 0, and an unchanged view gives nothing.
void TPxImageView::AnnounceViewChange(const TPxViewState& Before) {
    if (FParts.State().ViewChangeHeld) return;
    if (FParts.State().View.Zoom != Before.Zoom)
        ViewChange(1);
    else if (FParts.State().View.ViewX != Before.ViewX || FParts.State().View.ViewY != Before.ViewY)
        ViewChange(0);
}

// One body for both axes: Field picks ViewX or ViewY and Vertical picks the matching limit, table
// and scroll bar.
void TPxImageView::SetViewPosition(int32_t TPxViewState::*Field, int32_t Value, bool Vertical) {
    if (Value == FParts.State().View.*Field) return;
    FParts.Mutate(Vertical ? "SetViewY" : "SetViewX", pcNone, [&](auto& parts) {
        const TPxViewState before = parts.State.View;
        StartDelayedFilter();
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        // The inner maximum keeps the upper bound from falling below 0, which std::clamp requires.
        // With a limit of 600 a request for 900 becomes 600.
        const int32_t v = std::clamp(Value, 0, std::max(Vertical ? maxY : maxX, 0));
        // Quantizing after the clamp is sound because it only moves a position back, so the limit
        // still holds.
        parts.State.View.*Field = Vertical ? QuantizeViewY(v) : QuantizeViewX(v);
        AfterScroll(before, !Vertical, Vertical);
    });
}

void TPxImageView::SetViewX(int32_t Value) {
    SetViewPosition(&TPxViewState::ViewX, Value, false);
}

void TPxImageView::SetViewY(int32_t Value) {
    SetViewPosition(&TPxViewState::ViewY, Value, true);
}

// Moves both axes in one step, with one render request and one announcement, where SetViewX
// followed by SetViewY would make two.
void TPxImageView::SetViewXY(int32_t X, int32_t Y) {
    if (X == FParts.State().View.ViewX && Y == FParts.State().View.ViewY) return;
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    X = std::clamp(X, 0, std::max(maxX, 0));
    Y = std::clamp(Y, 0, std::max(maxY, 0));
    // The second test catches requests that the limits cancel, such as a drag that pushes on
    // against the picture's edge. Nothing is rendered or announced then.
    if (X == FParts.State().View.ViewX && Y == FParts.State().View.ViewY) return;
    FParts.Mutate("SetViewXY", pcNone, [&](auto& parts) {
        const TPxViewState before = parts.State.View;
        parts.State.View.ViewX = QuantizeViewX(X);
        parts.State.View.ViewY = QuantizeViewY(Y);
        StartDelayedFilter();
        AfterScroll(before, true, true);
    });
}

// ---------------------------------------------------------------------------------------------------
// The layout step

bool TPxImageView::LayoutAllowed() {
    // Nothing is laid out while the component is read, loaded, written or destroyed.
    const TComponentState state = ComponentState();
    // The set is compared as a whole: csDesigning or csFreeNotification must be the only flag. A
    // control that is being designed and loaded at the same time is refused, and a designed one
    // also needs a parent window.
    return state.Empty() || (state == TComponentState{csDesigning} && HasParentWindow()) ||
           state == TComponentState{csFreeNotification};
}

// Tells whether the size taken by MeasureLayers still matches each layer's bitmap. This finds a
// bitmap that changed size without a call to Update. With no layers the answer is true.
bool TPxImageView::LayersMeasured() const {
    for (const auto& layer : FLayers)
        if (layer->Bitmap->GetWidth() != FParts.Layout().Geometry.BitmapWidth ||
            layer->Bitmap->GetHeight() != FParts.Layout().Geometry.BitmapHeight)
            return false;
    return true;
}

bool TPxImageView::PictureReadable() const {
    // When FLegacy is set, the image must still wrap that very bitmap; if another has taken its
    // place, nothing is read.
    if (FLegacy && FImage->GetTBitmap() != FLegacy) return false;
    // Every layer is drawn: each must be readable, not only the picture.
    for (const auto& layer : FLayers) {
        TPxBitmap* b = layer->Bitmap;
        // A layer that wraps a framework bitmap keeps its own record of size and format. The
        // framework bitmap can change independently, so the record is compared before pixels are
        // read through it.
        if (const TBitmap* framework = layer->GetFrameworkBitmap();
            framework != nullptr && b->GetTBitmap() == framework) {
            // The formats that count as wrapped are 1 bit and 24 bit. Any other framework format
            // gives pxnull and so fails against a layer that still records one of those two.
            const TPxPixelFormat wrapped = framework->GetPixelFormat() == pf1bit    ? px1g
                                           : framework->GetPixelFormat() == pf24bit ? px24RGB
                                                                                    : pxnull;
            if (b->GetWidth() != framework->GetWidth() || b->GetHeight() != framework->GetHeight() ||
                b->GetPixelFormat() != wrapped)
                return false;
        }
        // An alpha channel is accepted only at the exact size of its bitmap, as each picture pixel
        // needs its own alpha value.
        if (b->GetHasAlphaChannel()) {
            const TPxBitmap* alpha = b->GetAlphaChannel();
            if (alpha->GetWidth() != b->GetWidth() || alpha->GetHeight() != b->GetHeight()) return false;
        }
    }
    return true;
}

// The picture size is the largest width and the largest height, taken separately: layers of 100 by
// 50 and 80 by 90 measure 100 by 90. At least one layer must exist.
void TPxImageView::MeasureLayers() {
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    layout.Geometry.BitmapWidth = FLayers[0]->Bitmap->GetWidth();
    layout.Geometry.BitmapHeight = FLayers[0]->Bitmap->GetHeight();
    for (const auto& layer : FLayers) {
        layout.Geometry.BitmapWidth = std::max(layout.Geometry.BitmapWidth, layer->Bitmap->GetWidth());
        layout.Geometry.BitmapHeight = std::max(layout.Geometry.BitmapHeight, layer->Bitmap->GetHeight());
    }
}

// Brings the sizes, zoom limits and scroll bars up to date but leaves the tables to EnsureLayout.
// It is enough for code that only needs the picture size, such as the clamp in SetZoom.
void TPxImageView::EnsureGeometry() {
    if (!FParts.LayoutDue() && !FDue.Stale && LayersMeasured()) return;
    FParts.LayingOut();
    // When layout is not allowed only the size is taken. FDue.Stale is not cleared on that path,
    // so a pending full layout remains pending.
    if (LayoutAllowed())
        Relayout();
    else
        MeasureLayers();
}

// The full step, to be run before the coordinate lookups or the drawn rectangle are used. It costs
// little when nothing is stale; while layout is not allowed it runs through on each call.
void TPxImageView::EnsureLayout() {
    const bool stale = FParts.LayoutDue() || FDue.Stale || FDue.CoefStale || !LayersMeasured();
    if (!stale && LayoutAllowed()) return;
    EnsureGeometry();
    // Must follow EnsureGeometry: it uses the zoomed and visible sizes found there, and Relayout
    // sets CoefStale, which this call clears.
    CalcPaintCoef();
    // A new layout shows another picture: the back buffer is rendered again, whole.
    FPaint.NeedRender = true;
    FPaint.FullRepaint = true;
}

// Decides whether laying out at once is worthwhile. A paint lock, a missing back buffer or window,
// design mode or an empty client area all put the work off.
bool TPxImageView::ShowsNow() {
    return FParts.State().View.LockPaint == 0 && FPaint.BackBuffer && !Designing() && HasParentWindow() &&
           HandleAllocated() && GetClientWidth() > 0 && GetClientHeight() > 0;
}

void TPxImageView::Update() {
    FParts.Mutate("Update", pcNone, [&](auto& parts) {
        // Set before the test below, so a call made while the component is loading is remembered
        // and the next EnsureGeometry does the layout.
        FDue.Stale = true;
        if (!LayoutAllowed()) return;
        const TPxViewState before = parts.State.View;
        // The layers are synchronized before Relayout measures their bitmaps.
        LayersSync();
        Relayout();
        RenderChanged();
        AnnounceViewChange(before);
    });
}

void TPxImageView::RenderChanged() {
    FPaint.NeedRender = true;
    FPaint.FullRepaint = true;
    // Without a window, or with UpdateNoPaint set, no paint is requested. The two flags above stay
    // set, so the next rendering still covers the whole view.
    if (HasParentWindow() && !FParts.State().UpdateNoPaint && HandleAllocated()) Invalidate();
}

// Takes the picture size, settles the zoom, trims the scroll position, sets the bars and finally
// computes the zoomed and visible sizes. Each stage uses the results of the one before it.
void TPxImageView::Relayout() {
    FParts.LayingOut();
    FDue.Stale = false;
    MeasureLayers();
    const TPxViewOptions& o = FParts.Options();
    if ((o.AutoStretch || o.AutoShrink || o.AutoFit) && FParts.Layout().Geometry.BitmapWidth != 0 &&
        FParts.Layout().Geometry.BitmapHeight != 0) {
        int32_t ex = 0, ey = 0;
        CalcEdges(ex, ey);
        double z = 100;
        // A picture of 1 by 1 pixel is not fitted and stays at 100 %.
        if (FParts.Layout().Geometry.BitmapWidth > 1 || FParts.Layout().Geometry.BitmapHeight > 1)
            z = GetOptimalZoom(FParts.Layout().Geometry.BitmapWidth, FParts.Layout().Geometry.BitmapHeight,
                               GetClientWidth() - 2 * ex, GetClientHeight() - 2 * ey,
                               o.AutoStretch || o.AutoFit, o.AutoShrink || o.AutoFit);
        // The floor of 1 % keeps a tiny or negative fit from making the zoom zero or negative, on
        // which 100 / Zoom depends.
        SetZoomValue(std::max(z, 1.0));
        CalcPaintCoef();
        FParts.Set(KELVOR_PART(State.View.ViewX), QuantizeViewX(FParts.State().View.ViewX), "Relayout",
                   pcNone);
        FParts.Set(KELVOR_PART(State.View.ViewY), QuantizeViewY(FParts.State().View.ViewY), "Relayout",
                   pcNone);
    } else if (double z = ClampZoom(FParts.State().View.Zoom); z != FParts.State().View.Zoom) {
        // A larger picture under a kept zoom: the zoomed size is cut to what the view can hold.
        SetZoomValue(z);
    }
    if (!Designing()) {
        // The client size is kept to notice below whether the bars changed it.
        const int32_t cw = GetClientWidth(), ch = GetClientHeight();
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        FParts.Set(KELVOR_PART(State.View.ViewX), std::min(FParts.State().View.ViewX, maxX), "Relayout",
                   pcNone);
        FParts.Set(KELVOR_PART(State.View.ViewY), std::min(FParts.State().View.ViewY, maxY), "Relayout",
                   pcNone);
        if (HasParentWindow() && HandleAllocated()) {
            if (o.ScrollBars == ssHorizontal || o.ScrollBars == ssBoth)
                UpdateScrollBar(SB_HORZ, cw, maxX, FParts.State().View.ViewX);
            if (o.ScrollBars == ssVertical || o.ScrollBars == ssBoth)
                UpdateScrollBar(SB_VERT, ch, maxY, FParts.State().View.ViewY);
        }
        // A bar that appeared or vanished changed the client area: once more with the new size.
        if (GetClientWidth() != cw || GetClientHeight() != ch) Relayout();
    }
    // Done after the bars so that the visible size and the centring offsets use the final client
    // area. After a repeated Relayout the outer call computes the same values once more.
    UpdateLimits();
    // The drawn rectangle and the table windows follow when the view is next shown or hit.
    FDue.CoefStale = true;
}

void TPxImageView::UpdateScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t Position) {
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    HWND h = GetHandle();
    const bool horizontal = Bar == SB_HORZ;
    // The platform draws a bar's changes (shown, arrows, range, page and thumb) with the frame by the
    // loop's next paint, nothing inside the call.
    if (Max < 1) {
        // With nothing to scroll the bar is either shown disabled, which keeps the client area
        // steady, or hidden.
        if (FParts.Options().ScrollBarsAlwaysVisible) {
            (horizontal ? layout.Geometry.HScrollShown : layout.Geometry.VScrollShown) = true;
            Windows::EnableScrollBar(h, UINT(Bar), ESB_DISABLE_BOTH);
            Windows::ShowScrollBar(h, Bar, true);
        } else if (horizontal) {
            HideHorizScrollBar();
        } else {
            HideVertScrollBar();
        }
        return;
    }
    (horizontal ? layout.Geometry.HScrollShown : layout.Geometry.VScrollShown) = true;
    double& unit = horizontal ? layout.Geometry.HScrollUnit : layout.Geometry.VScrollUnit;
    // The client size plus the limit is spread over 65536 steps. For a client of 400 and a limit
    // of 600 the page is 26214 steps and the last position 39321; together they make 65535, so the
    // thumb ends exactly at the end of the range.
    unit = (double(ClientSize) + Max) / 65536;
    // Range and page are set before the position, because the platform cuts a position to the
    // range in force.
    Windows::SetScrollRange(h, Bar, 0, 65535, true);
    SetSBPageSize(h, Bar, int32_t(System::Trunc(ClientSize / unit)), true);
    Windows::SetScrollPos(h, Bar, int32_t(System::Trunc(Position / unit)), true);
    Windows::EnableScrollBar(h, UINT(Bar), ESB_ENABLE_BOTH);
    Windows::ShowScrollBar(h, Bar, true);
}

// ---------------------------------------------------------------------------------------------------
// Paint geometry

void TPxImageView::UpdateLimits() {
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    // The zoomed size is rounded, halves to even: 333 columns at 50 % are 166.5 and become 166.
    layout.Geometry.ZoomedWidth = RoundI(layout.Geometry.BitmapWidth * FParts.State().View.ZoomD100);
    layout.Geometry.ZoomedHeight = RoundI(FParts.State().View.ZoomD100 * layout.Geometry.BitmapHeight);
    layout.Geometry.OffsetX = 0;
    layout.Geometry.OffsetY = 0;
    // In the designer the outer size limits the picture, and it is neither centred nor scrolled.
    if (Designing()) {
        layout.Geometry.VisibleWidth = std::min(layout.Geometry.ZoomedWidth, GetWidth());
        layout.Geometry.VisibleHeight = std::min(layout.Geometry.ZoomedHeight, GetHeight());
        return;
    }
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    layout.Geometry.VisibleWidth = std::min(layout.Geometry.ZoomedWidth, cw);
    layout.Geometry.VisibleHeight = std::min(layout.Geometry.ZoomedHeight, ch);
    // Half of the free space goes before the picture: 300 visible in a client width of 400 gives
    // an offset of 50. An odd pixel left over falls on the far side.
    if (FParts.Options().Center) {
        if (layout.Geometry.VisibleWidth < cw)
            layout.Geometry.OffsetX = int32_t(uint32_t(cw - layout.Geometry.VisibleWidth) >> 1);
        if (layout.Geometry.VisibleHeight < ch)
            layout.Geometry.OffsetY = int32_t(uint32_t(ch - layout.Geometry.VisibleHeight) >> 1);
    }
}

void TPxImageView::CalcPaintCoef() {
    TPxViewLayoutParts& layout = FParts.LayingOut();
    FDue.CoefStale = false;
    // One axis: the picture pixels shown (Src, SrcSize) and the zoomed size they are drawn at (Dest).
    const auto axis = [this](int32_t Bitmap, int32_t Zoomed, int32_t View, int32_t Visible, int32_t& Src,
                             int32_t& SrcSize, int32_t& Dest) {
        Src = SrcSize = 0;
        if (Zoomed != 0) {
            const double r = double(Bitmap) / Zoomed;
            // A position inside the last half picture pixel still shows that pixel.
            Src = std::min(RoundI(View * r), Bitmap - 1);
            // Both roundings can go up at once. With half a picture pixel per screen pixel, a view
            // at 11 and 11 visible each round from 5.5 to 6, one more than an 11 pixel picture
            // holds, so the next line takes one off.
            SrcSize = RoundI(Visible * r);
            if (int64_t(Src) + SrcSize > Bitmap) --SrcSize;
        }
        if (FParts.State().View.Zoom > 100) {
            // The partly visible last pixel is drawn too.
            Dest = TruncI(SrcSize * FParts.State().View.ZoomD100);
            // Example at 400 % with 210 visible pixels: 52.5 picture pixels round to 52 and cover
            // only 208, so a 53rd is added and 212 are drawn. It is added only if the picture
            // still has one.
            if (Dest < Visible && int64_t(Src) + SrcSize + 1 <= Bitmap) {
                ++SrcSize;
                Dest = TruncI(SrcSize * FParts.State().View.ZoomD100);
            }
        } else {
            // At 100 % and below the source is drawn into exactly the visible size, with no partly
            // visible last pixel to add.
            Dest = Visible;
        }
    };
    axis(layout.Geometry.BitmapWidth, layout.Geometry.ZoomedWidth, FParts.State().View.ViewX,
         layout.Geometry.VisibleWidth, layout.Geometry.SrcX, layout.Geometry.SrcWidth,
         layout.Geometry.DestWidth);
    axis(layout.Geometry.BitmapHeight, layout.Geometry.ZoomedHeight, FParts.State().View.ViewY,
         layout.Geometry.VisibleHeight, layout.Geometry.SrcY, layout.Geometry.SrcHeight,
         layout.Geometry.DestHeight);
    // Comes after both axes, since the tables depend on the drawn size and their windows on the
    // first picture pixel shown.
    CreateCoordConvLUT();
}

void TPxImageView::ClearLut() {
    // A part of the layout step (the paint geometry's).
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    // With the tables empty each window lookup fails, and ScrToBmp and BmpToScr fall back on plain
    // arithmetic.
    layout.Tables.ScrToBmpX.clear();
    layout.Tables.ScrToBmpY.clear();
    layout.Tables.BmpToScrX.clear();
    layout.Tables.BmpToScrY.clear();
    layout.Tables.ScrToBmpXWin = layout.Tables.ScrToBmpYWin = layout.Tables.BmpToScrXWin =
        layout.Tables.BmpToScrYWin = TPxLutWindow{};
}

void TPxImageView::CreateCoordConvLUT() {
    // A part of the layout step (the paint geometry's).
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    // The tables cover the whole zoomed picture, so they are rebuilt only when the zoom, the drawn
    // size or the picture size differs from the values they were built with. Scrolling alone is
    // not among them.
    if (FParts.State().View.Zoom != layout.Tables.KeyZoom ||
        layout.Geometry.DestWidth != layout.Tables.KeyDestWidth ||
        layout.Geometry.DestHeight != layout.Tables.KeyDestHeight ||
        layout.Geometry.BitmapWidth != layout.Tables.KeyBitmapWidth ||
        layout.Geometry.BitmapHeight != layout.Tables.KeyBitmapHeight) {
        ClearLut();
        if (layout.Geometry.DestWidth <= 0 || layout.Geometry.DestHeight <= 0 || FImage->GetWidth() == 0 ||
            FImage->GetHeight() == 0)
            return;
        // Sizes in 64 bits: the zoom limit keeps them small, the arithmetic keeps them honest.
        const int64_t nX = int64_t(layout.Geometry.ZoomedWidth) + layout.Geometry.DestWidth + 1,
                      nY = int64_t(layout.Geometry.ZoomedHeight) + layout.Geometry.DestHeight + 1;
        // The picture side must reach as far as the last screen entry. For a zoomed width of 400
        // and 212 drawn at 400 %, nX is 613 and mX is 153 + 1 = 154.
        const int64_t mX = int64_t(std::trunc(nX * FParts.State().View.D100Zoom)) + 1,
                      mY = int64_t(std::trunc(nY * FParts.State().View.D100Zoom)) + 1;
        layout.Tables.ScrToBmpX.assign(size_t(nX + 1), 0);
        layout.Tables.ScrToBmpY.assign(size_t(nY + 1), 0);
        layout.Tables.BmpToScrX.assign(size_t(mX + 1), 0);
        layout.Tables.BmpToScrY.assign(size_t(mY + 1), 0);
        auto build = [this](std::vector<int32_t>& scr, std::vector<int32_t>& bmp, int64_t n, int64_t m,
                            int32_t bitmapSize) {
            // Screen pixels beyond the picture map to its last pixel, so a value read from these
            // tables is a usable picture index.
            const int32_t last = std::max(bitmapSize - 1, 0);
            if (FParts.State().View.Zoom > 100) {
                // Each picture pixel keeps its first screen pixel.
                for (int64_t s = n - 1; s >= 0; --s) {
                    const int64_t b = int64_t(std::trunc(double(s) * FParts.State().View.D100Zoom));
                    // The loop runs downwards and later writes win. At 400 % screen pixels 7, 6, 5
                    // and 4 all write entry 1, which ends as 4; running upwards would leave 7.
                    if (size_t(b) < bmp.size()) bmp[size_t(b)] = int32_t(s);
                    scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            } else {
                // Each screen pixel keeps the first picture pixel that lands on it.
                for (int64_t b = m - 1; b >= 0; --b) {
                    // The same trick with the roles swapped: at 25 % picture pixels 7, 6, 5 and 4
                    // all land on screen pixel 1, and the entry ends as 4.
                    const int64_t s = int64_t(std::trunc(double(b) * FParts.State().View.ZoomD100));
                    bmp[size_t(b)] = int32_t(s);
                    if (size_t(s) < scr.size()) scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            }
        };
        build(layout.Tables.ScrToBmpX, layout.Tables.BmpToScrX, nX, mX, layout.Geometry.BitmapWidth);
        build(layout.Tables.ScrToBmpY, layout.Tables.BmpToScrY, nY, mY, layout.Geometry.BitmapHeight);
        // The keys are stored only once the tables are complete.
        layout.Tables.KeyZoom = FParts.State().View.Zoom;
        layout.Tables.KeyDestWidth = layout.Geometry.DestWidth;
        layout.Tables.KeyDestHeight = layout.Geometry.DestHeight;
        layout.Tables.KeyBitmapWidth = layout.Geometry.BitmapWidth;
        layout.Tables.KeyBitmapHeight = layout.Geometry.BitmapHeight;
    }
    // Runs even when the tables were kept, because the windows start at the scroll position and
    // must move with each scroll.
    PlaceLutWindows();
}

void TPxImageView::PlaceLutWindows() {
    // A part of the layout step (the paint geometry's).
    TPxViewLayoutParts& layout = FParts.LayingOutPart();
    if (layout.Geometry.DestWidth <= 0 || layout.Tables.ScrToBmpX.empty() || layout.Tables.ScrToBmpY.empty())
        return;
    // Index 0 of this window is the first drawn screen pixel, so the lookup needs no scroll
    // position of its own.
    layout.Tables.ScrToBmpXWin =
        TPxLutWindow{&layout.Tables.ScrToBmpX, FParts.State().View.ViewX, layout.Geometry.DestWidth};
    layout.Tables.ScrToBmpYWin =
        TPxLutWindow{&layout.Tables.ScrToBmpY, FParts.State().View.ViewY, layout.Geometry.DestHeight};
    int32_t bx = 0, by = 0;
    layout.Tables.ScrToBmpXWin.Get(0, bx);
    layout.Tables.ScrToBmpYWin.Get(0, by);
    // At 400 % with ViewX 8 the first pixel shown is 2 and SrcX is 2, so the window starts at 0.
    // Picture pixel 5 is then index 3 and gives 12, the same as 5 * 4 - 8. If the lookup before
    // failed, bx is still 0.
    layout.Tables.BmpToScrXWin =
        TPxLutWindow{&layout.Tables.BmpToScrX, int64_t(bx) - layout.Geometry.SrcX,
                     TruncI(layout.Geometry.DestWidth * FParts.State().View.D100Zoom)};
    layout.Tables.BmpToScrYWin =
        TPxLutWindow{&layout.Tables.BmpToScrY, int64_t(by) - layout.Geometry.SrcY,
                     TruncI(layout.Geometry.DestHeight * FParts.State().View.D100Zoom)};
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
    // The centring offset is removed first, in 64 bits so that an extreme coordinate cannot
    // overflow.
    const int64_t d =
        int64_t(V) - (Vertical ? FParts.Layout().Geometry.OffsetY : FParts.Layout().Geometry.OffsetX);
    if (int32_t v = 0;
        (Vertical ? FParts.Layout().Tables.ScrToBmpYWin : FParts.Layout().Tables.ScrToBmpXWin).Get(d, v))
        return v;
    // Outside the drawn part the position is extrapolated and may lie outside the picture: at 400
    // % with SrcX 2, position -20 gives -5 + 2 = -3.
    return TruncI(d * FParts.State().View.D100Zoom +
                  (Vertical ? FParts.Layout().Geometry.SrcY : FParts.Layout().Geometry.SrcX));
}

int32_t TPxImageView::BmpToScr(int32_t V, bool Vertical) const {
    const int32_t offset = Vertical ? FParts.Layout().Geometry.OffsetY : FParts.Layout().Geometry.OffsetX;
    const int32_t src = Vertical ? FParts.Layout().Geometry.SrcY : FParts.Layout().Geometry.SrcX;
    if (int32_t v = 0; (Vertical ? FParts.Layout().Tables.BmpToScrYWin : FParts.Layout().Tables.BmpToScrXWin)
                           .Get(int64_t(V) - src, v))
        return v + offset;
    const int32_t view = Vertical ? FParts.State().View.ViewY : FParts.State().View.ViewX;
    // The view's left or top edge is first turned into a whole picture pixel and the distance from
    // it is then zoomed. At 400 % with a view at 8, picture pixel -3 gives (-2 - 3) * 4 = -20, the
    // reverse of the example in ScrToBmp.
    return RoundI((double(RoundI(-view * FParts.State().View.D100Zoom)) + V) * FParts.State().View.ZoomD100 +
                  offset);
}

// X counts from the left of the client area. The lookup uses the layout as it stands, so callers
// run EnsureLayout first if it may be stale.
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
