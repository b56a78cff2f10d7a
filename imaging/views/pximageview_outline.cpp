// The single-image display control: the selection's outline. A timer of 210 ms moves the dashes on;
// each tick repaints the outlines' rectangle, and the paint copies the cached picture there and draws
// the outlines, grips and the rubber band of a polygon being drawn over it. Nothing here renders the
// picture again.
#include "imaging/views/pximageview.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstdlib>

using namespace Pximageview;

namespace {

// Calls Plot for every pixel of the line from (X0, Y0) towards (X1, Y1), the end point left out, as the
// window system's line walk does.
template <typename F> void WalkLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, F Plot) {
    const int32_t dx = std::abs(X1 - X0), sx = X0 < X1 ? 1 : -1;
    const int32_t dy = -std::abs(Y1 - Y0), sy = Y0 < Y1 ? 1 : -1;
    int32_t err = dx + dy;
    while (X0 != X1 || Y0 != Y1) {
        Plot(X0, Y0);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            X0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            Y0 += sy;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The timer

void TPxImageView::UpdateOutlineTimer() {
    bool animated = false;
    const auto check = [&](const TPxAnimPolygon& P, bool HasMask) {
        if (P.Visible && P.Animated && (!P.Points.empty() || HasMask)) animated = true;
    };
    check(FParts.State().Selection.Polygon, !FSelectionMask.IsEmpty());
    for (const auto& p : FOutlines)
        check(*p, false);
    const TPxViewState& v = GetViewState();
    if (!Designing() && (animated || v.FilterDelay > 0 || v.OutlineDelay > 0))
        DelayTimer()->SetEnabled(true);
    else if (FDelayTimer != nullptr)
        FDelayTimer->SetEnabled(false);
}

void TPxImageView::TimerEvent(TObject*) {
    FParts.Mutate("TimerEvent", pcNone, [&](auto& parts) {
        // The dashes stand still while the user drags.
        const bool busy = parts.State.Mouse.InProgress();
        const auto tick = [&](TPxAnimPolygon& P) {
            if (!P.Visible || !P.Animated || busy) return;
            P.Phase = P.Phase == 9 ? 0 : P.Phase + 1;
            ++parts.State.Selection.AnimCounter;
        };
        tick(parts.State.Selection.Polygon);
        for (const auto& p : FOutlines)
            tick(*p);
        if (parts.State.View.OutlineDelay > 0) --parts.State.View.OutlineDelay;
        if (parts.State.View.FilterDelay > 0) {
            // The picture is rendered once more, now with the filter.
            if (--parts.State.View.FilterDelay == 0) Update();
        }
        UpdateOutlineTimer();
        if (HasParentWindow() && HandleAllocated() && parts.State.View.LockPaint == 0 &&
            !parts.State.Mouse.ScrollingUnderMouse) {
            const TRect r = OutlinesRect();
            if (!Types::IsRectEmpty(r)) Windows::InvalidateRect(GetHandle(), &r, false);
        }
    });
}

void TPxImageView::RedrawOutlines() {
    UpdateOutlineTimer();
    // The outlines lie over the cached picture: a repaint copies it and draws them anew.
    if (HandleAllocated() && FParts.State().View.LockPaint == 0)
        Windows::InvalidateRect(GetHandle(), nullptr, false);
}

TRect TPxImageView::OutlinesRect() const {
    TRect r;
    bool any = false;
    const int32_t margin = std::max(FParts.State().Selection.Grips.HalfSize, 0) + 2;
    const auto add = [&](const TRect& Box) {
        const TRect c{BmpToScr(Box.Left, false) - margin, BmpToScr(Box.Top, true) - margin,
                      BmpToScr(Box.Right, false) + margin + 1, BmpToScr(Box.Bottom, true) + margin + 1};
        if (!any) {
            r = c;
            any = true;
        } else {
            r = TRect{std::min(r.Left, c.Left), std::min(r.Top, c.Top), std::max(r.Right, c.Right),
                      std::max(r.Bottom, c.Bottom)};
        }
    };
    const TPxAnimPolygon& s = FParts.State().Selection.Polygon;
    if (s.Visible && !s.Points.empty()) add(s.Box);
    if (s.Visible && !FSelectionMask.IsEmpty())
        add(TRect{FSelectionMask.x1, FSelectionMask.y1, FSelectionMask.x2 + 1, FSelectionMask.y2 + 1});
    for (const auto& p : FOutlines)
        if (p->Visible && !p->Points.empty()) add(p->Box);
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void TPxImageView::DrawOutlines(TCanvas* Canvas) const {
    if (Canvas == nullptr || FParts.State().View.LockPaint > 0 || FParts.State().Mouse.ScrollingUnderMouse)
        return;
    DrawOutline(Canvas, FParts.State().Selection.Polygon, true);
    for (const auto& p : FOutlines)
        DrawOutline(Canvas, *p, false);
}

void TPxImageView::DrawGrips(TCanvas* Canvas, const TPxAnimPolygon& Polygon) const {
    const TPxGripStyle& g = FParts.State().Selection.Grips;
    TBrush* brush = Canvas->GetBrush();
    TPen* pen = Canvas->GetPen();
    brush->SetStyle(g.BrushStyle);
    brush->SetColor(g.FillColor);
    pen->SetColor(g.PenColor);
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetWidth(1);
    const int32_t s = g.HalfSize;
    const auto grip = [&](int32_t X, int32_t Y) { Canvas->Rectangle(X - s, Y - s, X + s, Y + s); };
    int32_t l = 0, t = 0, r = 0, b = 0;
    for (size_t i = 0; i < Polygon.Points.size(); ++i) {
        const int32_t x = BmpToScr(Polygon.Points[i].X, false), y = BmpToScr(Polygon.Points[i].Y, true);
        grip(x, y);
        l = i == 0 ? x : std::min(l, x);
        r = i == 0 ? x : std::max(r, x);
        t = i == 0 ? y : std::min(t, y);
        b = i == 0 ? y : std::max(b, y);
    }
    if (g.Extended) {
        grip(l, (t + b) / 2);
        grip(r, (t + b) / 2);
        grip((l + r) / 2, t);
        grip((l + r) / 2, b);
    }
}

void TPxImageView::DrawOutline(TCanvas* Canvas, const TPxAnimPolygon& Polygon, bool IsSelection) const {
    if (!Polygon.Visible) return;
    const bool rectangle = Polygon.IsRectangle();
    if (Polygon.Sizeable && rectangle && !FParts.State().Mouse.DraggingRect &&
        !FParts.State().Mouse.MovingRect)
        DrawGrips(Canvas, Polygon);
    if (IsSelection && !FSelectionMask.IsEmpty() && !FParts.State().Mouse.InProgress()) {
        // A finished selection shows the outline of its mask; not in the two ticks after a zoom or a
        // scroll, while the view settles.
        if (FParts.State().View.OutlineDelay > 0) return;
        const TPxViewLayout& l = FParts.Layout().Geometry;
        // The mask keeps a scaled copy of itself for drawing: painting's own, not the selection.
        const_cast<TPxMask&>(FSelectionMask)
            .DrawOutline(Canvas, l.OffsetX, l.OffsetY, l.DestWidth, l.DestHeight, l.SrcX, l.SrcY, l.SrcWidth,
                         l.SrcHeight, FParts.State().Selection.AnimCounter,
                         FParts.State().Selection.SelColor2, FParts.State().Selection.SelColor1,
                         FParts.State().View.Zoom);
        return;
    }
    if (Polygon.Points.empty()) return;
    HDC dc = Canvas->GetHandle();
    const COLORREF c1 = Graphics::ColorToRGB(Polygon.Color1), c2 = Graphics::ColorToRGB(Polygon.Color2);
    // Four pixels of colour 1, then four of colour 2.
    int32_t counter = 0;
    const auto plot = [&](int32_t X, int32_t Y) {
        Windows::SetPixelV(dc, X, Y, counter < 4 ? c1 : c2);
        counter = (counter + 1) & 7;
    };
    const auto at = [&](const TPoint& P) { return TPoint{BmpToScr(P.X, false), BmpToScr(P.Y, true)}; };
    if (rectangle) {
        // The sides run through the first and the last selected pixel, each from the start of the dashes.
        const TPoint a = at(Polygon.Points[0]), c = at(Polygon.Points[2]);
        const int32_t x1 = std::min(a.X, c.X), x2 = std::max(a.X, c.X) - 1;
        const int32_t y1 = std::min(a.Y, c.Y), y2 = std::max(a.Y, c.Y) - 1;
        const TPoint corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        for (int32_t i = 0; i < 4; ++i) {
            counter = 0;
            WalkLine(corners[i].X, corners[i].Y, corners[(i + 1) % 4].X, corners[(i + 1) % 4].Y, plot);
        }
        return;
    }
    counter = Polygon.Phase & 7;
    // Each sub-polygon closes back to its first point; the last one stays open while it is drawn.
    const bool drawing = IsSelection && FParts.State().Mouse.DrawingPolygon;
    const int32_t n = Polygon.Count();
    int32_t start = 0;
    while (start < n) {
        int32_t end = start;
        while (end < n && !Polygon.IsBreak(end))
            ++end;
        for (int32_t i = start; i + 1 < end; ++i) {
            const TPoint a = at(Polygon.Points[size_t(i)]), b = at(Polygon.Points[size_t(i + 1)]);
            WalkLine(a.X, a.Y, b.X, b.Y, plot);
        }
        if (end > start && !(drawing && end == n)) {
            const TPoint a = at(Polygon.Points[size_t(end - 1)]), b = at(Polygon.Points[size_t(start)]);
            WalkLine(a.X, a.Y, b.X, b.Y, plot);
        }
        start = end + 1;
    }
}

void TPxImageView::PolyDraw1(TCanvas* Canvas) const {
    const TPxAnimPolygon& p = FParts.State().Selection.Polygon;
    if (Canvas == nullptr || !FParts.State().Mouse.DrawingPolygon || FParts.State().Mouse.DrawingLasso ||
        p.Points.empty() || p.IsBreak(p.Count() - 1))
        return;
    TPen* pen = Canvas->GetPen();
    const TScopeExit restore([pen, mode = pen->GetMode()] { pen->SetMode(mode); });
    pen->SetMode(pmNot);
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    Canvas->MoveTo(FParts.State().Mouse.RubberEnd.X, FParts.State().Mouse.RubberEnd.Y);
    Canvas->LineTo(BmpToScr(p.Points.back().X, false), BmpToScr(p.Points.back().Y, true));
}

void TPxImageView::PaintSelection(TBitmap* Target) const {
    if (!FParts.State().Selection.Polygon.Visible || FSelectionMask.IsEmpty()) return;
    const TPxViewLayout& l = FParts.Layout().Geometry;
    // The mask keeps a scaled copy of itself for drawing: painting's own, not the selection.
    auto& mask = const_cast<TPxMask&>(FSelectionMask);
    if (FParts.State().Selection.Options.Contains(pxsoFilled))
        mask.InvertCanvas(Target->GetCanvas(), l.OffsetX, l.OffsetY, l.DestWidth, l.DestHeight, l.SrcX,
                          l.SrcY, l.SrcWidth, l.SrcHeight);
    if (FParts.State().Selection.Options.Contains(pxsoMarkOuter))
        mask.DrawOuter(Target, l.OffsetX, l.OffsetY, l.DestWidth, l.DestHeight, l.SrcX, l.SrcY, l.SrcWidth,
                       l.SrcHeight);
}
