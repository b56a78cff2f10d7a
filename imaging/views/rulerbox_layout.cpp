// The ruler box's layout step: the ruler height, the ticks with their values and labels, the grips'
// polygons and rectangles, and the bitmap rendered from them.
#include "imaging/views/rulerbox.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Ticks closer than this part of a pixel are not drawn: they would only fill the band, and a step that
// small (or one of zero) would make the tick loop endless.
constexpr double MaxTicksPerPixel = 4;

int32_t ClampPixel(double A) {
    return int32_t(std::clamp(A, double(INT32_MIN / 2), double(INT32_MAX / 2)));
}

AnsiString LabelText(double V, bool Hex) {
    if (!Hex) return Sysutils::FloatToStrF(V, ffGeneral, 15, 3);
    const double a = std::min(std::trunc(std::abs(V)), 9.0e18);
    AnsiString digits = Sysutils::IntToHex(int64_t(a), 6);
    const size_t first = digits.find_first_not_of('0');
    digits = first == AnsiString::npos ? AnsiString("0") : digits.substr(first);
    return V < 0 ? "-" + digits : digits;
}

} // namespace

namespace Rulerbox {

int64_t TickCount(int32_t Extent, double DotPerUnit, double Step) {
    if (!(DotPerUnit > 0) || !std::isfinite(DotPerUnit) || !(Step > 0) || !std::isfinite(Step)) return 0;
    const double last = std::trunc(std::max(Extent, 0) / DotPerUnit / Step) + 1;
    if (!(last <= MaxTicksPerPixel * std::max(Extent, 0) + 2)) return 0;
    return int64_t(last) + 1;
}

} // namespace Rulerbox

void TRulerBox::EnsureLayout() {
    const int32_t w = std::max(GetWidth(), 0), h = std::max(GetHeight(), 0);
    if (!FParts.LayoutDue() && FParts.Layout().Width == w && FParts.Layout().Height == h) return;
    TRulerBoxLayout& layout = FParts.LayingOut();
    layout.Width = w;
    layout.Height = h;
    layout.RulerHeight = GetRulerHeight();
    layout.Ticks.clear();
    layout.Grips.clear();
    FPicture->SetSize(w, h);
    TCanvas* c = FPicture->GetCanvas();
    c->SetFont(GetFont());
    if (FParts.Options().Ruler) {
        MeasureTicks(layout, FParts.Options().Frequency, false, Extent(), c);
        MeasureTicks(layout, FParts.Options().LabelFreq, true, Extent(), c);
    }
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        layout.Grips.push_back(MeasureGrip(i));
    RenderGrips();
    RenderRuler();
}

void TRulerBox::MeasureTicks(TRulerBoxLayout& Layout, double Step, bool Labels, int32_t ExtentPx,
                             TCanvas* Canvas) {
    const double dpu = FParts.State().View.DotPerUnit, pos = FParts.State().View.ViewPos;
    const int64_t count = Rulerbox::TickCount(ExtentPx, dpu, Step);
    if (count == 0 || !std::isfinite(pos)) return;
    // The first tick is at the multiple of Step at or before ViewPos (toward zero for negative values,
    // as the label values are counted).
    const double first = pos - Step * (pos / Step - std::trunc(pos / Step));
    for (int64_t k = 0; k < count; ++k) {
        TRulerTick t;
        t.Value = double(k) * Step + first;
        t.Pixel = ClampPixel(double(System::Round((t.Value - pos) * dpu)));
        t.Label = Labels;
        if (Labels) {
            t.Text = LabelText(t.Value, FParts.Options().HexLabels);
            t.TextWidth = Canvas->TextWidth(t.Text);
            PlaceLabel(t, ExtentPx);
        }
        Layout.Ticks.push_back(std::move(t));
    }
}

void TRulerBox::PlaceLabel(TRulerTick& Tick, int32_t ExtentPx) const {
    // Turned text reading upward is drawn from its far end: its first pixel along the ruler lies one
    // short of its width before the point it is drawn at.
    const bool upward = FParts.Options().RulerDir == rdVertical && FParts.Options().GripsDir == gdUp;
    const int32_t w = Tick.TextWidth, centred = upward ? Tick.Pixel + w / 2 - w + 1 : Tick.Pixel - w / 2;
    Tick.TextShown = Tick.Pixel >= 0 && Tick.Pixel <= ExtentPx;
    // A label at either end is moved inside, as far as its width lets it; wider than the ruler, it
    // starts at the start.
    Tick.TextStart = std::max(0, std::min(centred, ExtentPx - w));
}

TRulerGripShape TRulerBox::MeasureGrip(int32_t Index) const {
    const int32_t dim = FParts.Options().GripBaseDim;
    const int32_t p = ComponentState().Contains(csDesigning) ? Index * (dim + 5) : GetXGripPos(Index);
    const bool horizontal = FParts.Options().RulerDir == rdHorizontal;
    const int32_t e = (horizontal ? GetHeight() : GetWidth()) - 1;
    const int32_t rh = GetRulerHeight();
    const bool up = FParts.Options().GripsDir == gdUp;
    const int32_t b = up ? e : 0, t = up ? rh : e - rh;
    const int32_t d = dim / 2, q = dim / 4;
    const int32_t m = up ? t + (b - t) / 3 : b + ((t - b) / 3) * 2;
    const int32_t m2 = up ? t + (b - t) / 2 : b + (t - b) / 2;
    std::vector<TPoint> along;
    switch (FParts.State().Grips[size_t(Index)].Kind) {
    case gkTriangle:
        along = {{p - d, b}, {p + d, b}, {p, t}};
        break;
    case gkLeftTriangle:
        along = {{p - d, b}, {p, b}, {p, t}};
        break;
    case gkRightTriangle:
        along = {{p, b}, {p + d, b}, {p, t}};
        break;
    case gkArrow:
        along = {{p - q, b}, {p + q, b}, {p + q, m}, {p + d, m}, {p, t}, {p - d, m}, {p - q, m}};
        break;
    case gkArrow2:
        along = {{p - d, b}, {p + d, b}, {p + d, m2}, {p, t}, {p - d, m2}};
        break;
    }
    TRulerGripShape s;
    for (const TPoint& a : along)
        s.Points.push_back(horizontal ? a : TPoint{a.Y, a.X});
    s.Bounds = TRect{s.Points[0].X, s.Points[0].Y, s.Points[0].X, s.Points[0].Y};
    for (const TPoint& pt : s.Points) {
        s.Bounds.Left = std::min(s.Bounds.Left, pt.X);
        s.Bounds.Top = std::min(s.Bounds.Top, pt.Y);
        s.Bounds.Right = std::max(s.Bounds.Right, pt.X);
        s.Bounds.Bottom = std::max(s.Bounds.Bottom, pt.Y);
    }
    s.Bounds.Right += 1;
    s.Bounds.Bottom += 1;
    return s;
}

void TRulerBox::RenderGrips() {
    TCanvas* c = FPicture->GetCanvas();
    const int32_t w = FParts.Layout().Width, h = FParts.Layout().Height, rh = FParts.Layout().RulerHeight;
    const bool up = FParts.Options().GripsDir == gdUp;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FParts.Options().Background);
    if (FParts.Options().RulerDir == rdHorizontal)
        c->FillRect(up ? TRect{0, rh, w, h} : TRect{0, 0, w, h - rh});
    else
        c->FillRect(up ? TRect{rh, 0, w, h} : TRect{0, 0, w - rh, h});
    TPen* pen = c->GetPen();
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    pen->SetColor(clBlack);
    for (size_t i = 0; i < FParts.Layout().Grips.size(); ++i) {
        c->GetBrush()->SetColor(FParts.State().Grips[i].Color);
        c->Polygon(FParts.Layout().Grips[i].Points);
    }
}

void TRulerBox::RenderRuler() {
    if (!FParts.Options().Ruler) return;
    TCanvas* c = FPicture->GetCanvas();
    const int32_t w = FParts.Layout().Width, h = FParts.Layout().Height, rh = FParts.Layout().RulerHeight;
    const bool up = FParts.Options().GripsDir == gdUp, horizontal = FParts.Options().RulerDir == rdHorizontal;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FParts.Options().RulerColor);
    if (horizontal)
        c->FillRect(up ? TRect{0, 0, w, rh + 1} : TRect{0, h - rh, w, h});
    else
        c->FillRect(up ? TRect{0, 0, rh, h} : TRect{w - rh, 0, w, h});
    c->GetPen()->SetColor(GetFont()->GetColor());
    c->SetFont(GetFont());
    // Labels along a vertical ruler read upward (band on the left) or downward (band on the right).
    if (!horizontal) c->GetFont()->SetOrientation(up ? 900 : -900);
    const int32_t fh = std::abs(GetFont()->GetHeight());
    for (const TRulerTick& t : FParts.Layout().Ticks) {
        const int32_t len = t.Label ? rh / 2 : rh / 4, a = t.Pixel;
        if (horizontal) {
            const int32_t base = up ? rh : h - rh, tip = up ? rh - len : h - rh + len;
            c->MoveTo(a, base);
            c->LineTo(a, tip);
            if (t.TextShown) c->TextOut(t.TextStart, up ? 0 : h - fh, t.Text);
        } else {
            const int32_t base = up ? rh : w - rh, tip = up ? rh - len : w - rh + len;
            c->MoveTo(base, a);
            c->LineTo(tip, a);
            if (t.TextShown) {
                if (up)
                    c->TextOut(0, t.TextStart + t.TextWidth - 1, t.Text);
                else
                    c->TextOut(w, t.TextStart, t.Text);
            }
        }
    }
    if (!horizontal) c->SetFont(GetFont());
}
