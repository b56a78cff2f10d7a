// The progress bar: its properties and its drawing.
#include "platform/gui/comctrls_progress.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Keeps a position between two limits and paints it as the filled share of a sunken box. The
// setters hold Min <= Position <= Max, moving the other limit or the position when a new value
// would break that, and then invalidate the control. Paint later asks FilledRect which pixels to
// fill.
TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 150, 16);
}

void TProgressBar::SetMin(int Value) {
    if (FMin == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMin");
    FMin = Value;
    // Max is raised first because std::clamp needs a lower bound no higher than the upper one.
    // With 0 .. 100 and Position 40, SetMin(120) gives Max 120 and Position 120.
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetMax(int Value) {
    if (FMax == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMax");
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int Value) {
    // Clamped before the comparison, so a value beyond the limit the bar already stands at causes
    // no repaint.
    Value = std::clamp(Value, FMin, FMax);
    if (FPosition == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPosition");
    FPosition = Value;
    Invalidate();
}

void TProgressBar::StepIt() {
    int next = FPosition + FStep;
    // Min counts as one step past Max: with 0 .. 100, Position 95 and Step 10, 105 becomes 0 +
    // (105 - 100 - 1) = 4.
    if (next > FMax) next = FMin + (next - FMax - 1);
    SetPosition(next);
}

void TProgressBar::SetVertical(bool Value) {
    if (FVertical == Value) return;
    const Paintcheck::TChangeScope change(this, "SetVertical");
    FVertical = Value;
    Invalidate();
}

TRect TProgressBar::FilledRect() {
    TRect r = GetClientRect();
    Types::InflateRect(r, -2, -2);
    // In 64 bits: a range from a very low Min to a very high Max does not fit an int.
    const int64_t range = int64_t(FMax) - FMin;
    // An empty range would divide by zero below; the empty rectangle makes Paint skip the fill.
    if (range <= 0 || r.Width() <= 0 || r.Height() <= 0) return TRect{r.Left, r.Top, r.Left, r.Top};
    const int64_t done = int64_t(FPosition) - FMin;
    if (FVertical) {
        r.Top = r.Bottom - int(done * r.Height() / range);
    } else {
        // Rounded down: 146 pixels at 40 of 0 .. 100 give 5840 / 100 = 58.
        r.Right = r.Left + int(done * r.Width() / range);
    }
    return r;
}

void TProgressBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect client = GetClientRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(client);
    Windows::DrawEdge(c->GetHandle(), &client, BDR_SUNKENOUTER, BF_RECT);
    TRect filled = FilledRect();
    if (filled.Width() > 0 && filled.Height() > 0) {
        c->GetBrush()->SetColor(clHighlight);
        c->FillRect(filled);
    }
}

const TClassInfo& TProgressBar::ClassTypeInfo() {
    static const TClassInfo info("TProgressBar", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TProgressBar, Min).SetDefault(0),
                                  KELVOR_PROPERTY(TProgressBar, Max).SetDefault(100),
                                  KELVOR_PROPERTY(TProgressBar, Position).SetDefault(0),
                                  KELVOR_PROPERTY(TProgressBar, Step).SetDefault(10),
                                  KELVOR_PROPERTY(TProgressBar, Vertical).SetDefault(0)},
                                 TypInfo::ComponentFactory<TProgressBar>());
    return info;
}

// Registers the class during static initialisation; the comma expression only supplies a value for
// the variable.
[[maybe_unused]] static const bool ProgressBarRegistered =
    (Classes::RegisterClass(TProgressBar::ClassTypeInfo()), true);

void TProgressBar::SetStep(int Value) {
    Paintcheck::ChangeField(this, FStep, std::move(Value), "SetStep");
}
