// The ruler box: construction, properties, grips and their limits, and the messages.
#include "imaging/views/rulerbox.h"

#include "platform/gui/paintcheck.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <cmath>

KELVOR_ENUM_TYPEINFO(TGripsDir, "gdUp", "gdDown")
KELVOR_ENUM_TYPEINFO(TRulerDir, "rdHorizontal", "rdVertical")
KELVOR_ENUM_TYPEINFO(TGripKind, "gkTriangle", "gkLeftTriangle", "gkRightTriangle", "gkArrow", "gkArrow2")

const TMessageTable& TRulerBox::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_PAINT, TRulerBox::WMPaint), KELVOR_ON(WM_SIZE, TRulerBox::WMSize),
         KELVOR_ON(WM_ERASEBKGND, TRulerBox::WMEraseBkgnd), KELVOR_ON(WM_TIMER, TRulerBox::WMTimer),
         KELVOR_ON(CM_FONTCHANGED, TRulerBox::CMFontChanged)});
    return t;
}

TRulerBox::TRulerBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle += TControlStyle{csOpaque};
    FPicture = std::make_unique<TBitmap>();
    FPicture->SetPixelFormat(pf24bit);
    SetBounds(FLeft, FTop, 300, 40);
    SetGripsCount(1);
}

TRulerBox::~TRulerBox() {
    StopAutoScroll();
}

// ---------------------------------------------------------------------------------------------------
// Changes

void TRulerBox::Changed(const char* What) {
    Paintcheck::Changing(this, What);
    FLayout.Stale = true;
    Invalidate();
}

void TRulerBox::PaintNow() {
    TWinControl::Update();
}

bool TRulerBox::ScaleUsable() const {
    return FView.DotPerUnit > 0 && std::isfinite(FView.DotPerUnit);
}

int32_t TRulerBox::Extent() const {
    return std::max(FOptions.RulerDir == rdHorizontal ? GetWidth() : GetHeight(), 0);
}

void TRulerBox::Loaded() {
    TCustomControl::Loaded();
    Update();
}

void TRulerBox::Update() {
    if (FOptions.FitInView && !ComponentState().Contains(csLoading)) {
        // An empty or reversed range has no scale to fit: the one there is stays.
        const double dpu = GetWidth() / (FOptions.ViewMax - FOptions.ViewMin);
        if (dpu > 0 && std::isfinite(dpu) && dpu != FView.DotPerUnit) {
            Paintcheck::Changing(this, "SetDotPerUnit");
            FView.DotPerUnit = dpu;
        }
        AdjustViewLimits();
    }
    Changed("Update");
}

void TRulerBox::AdjustViewLimits() {
    // A stored ruler comes back as it was written: the limits are not applied to values read one by one
    // (a range narrower than the view gives each order of reading another position).
    if (ComponentState().Contains(csLoading)) return;
    if (FOptions.ViewMin >= FOptions.ViewMax || !ScaleUsable()) return;
    double pos = FView.ViewPos;
    if (pos < FOptions.ViewMin)
        pos = FOptions.ViewMin;
    else if (pos > FOptions.ViewMax - GetWidthInUnit())
        pos = FOptions.ViewMax - GetWidthInUnit();
    if (pos == FView.ViewPos) return;
    Paintcheck::Changing(this, "SetViewPos");
    FView.ViewPos = pos;
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TRulerBox::SetViewPos(double Value) {
    if (Value == FView.ViewPos) return;
    Paintcheck::Changing(this, "SetViewPos");
    FView.ViewPos = Value;
    AdjustViewLimits();
    Update();
    PaintNow();
}

void TRulerBox::SetBackground(TColor Value) {
    if (Value == FOptions.Background) return;
    FOptions.Background = Value;
    Update();
}

void TRulerBox::SetGripBaseDim(int32_t Value) {
    if (Value == FOptions.GripBaseDim) return;
    FOptions.GripBaseDim = Value;
    Update();
}

void TRulerBox::SetGripsDir(TGripsDir Value) {
    if (Value == FOptions.GripsDir) return;
    FOptions.GripsDir = Value;
    Update();
}

void TRulerBox::SetRuler(bool Value) {
    if (Value == FOptions.Ruler) return;
    FOptions.Ruler = Value;
    Update();
}

void TRulerBox::SetDotPerUnit(double Value) {
    if (Value == FView.DotPerUnit) return;
    if (FOptions.FitInView && ComponentState().Contains(csDesigning)) return;
    Paintcheck::Changing(this, "SetDotPerUnit");
    FView.DotPerUnit = Value;
    Update();
    PaintNow();
}

void TRulerBox::SetFrequency(double Value) {
    if (Value == FOptions.Frequency) return;
    FOptions.Frequency = Value;
    Update();
    PaintNow();
}

void TRulerBox::SetLabelFreq(double Value) {
    if (Value == FOptions.LabelFreq) return;
    FOptions.LabelFreq = Value;
    Update();
    PaintNow();
}

void TRulerBox::SetRulerColor(TColor Value) {
    if (Value == FOptions.RulerColor) return;
    FOptions.RulerColor = Value;
    Update();
}

void TRulerBox::SetRulerDir(TRulerDir Value) {
    if (Value == FOptions.RulerDir) return;
    FOptions.RulerDir = Value;
    Update();
}

void TRulerBox::SetViewMin(double Value) {
    if (Value == FOptions.ViewMin) return;
    Paintcheck::Changing(this, "SetViewMin");
    FOptions.ViewMin = Value;
    AdjustViewLimits();
    for (TRulerGrip& g : FGrips)
        g.Min = Value;
    Update();
}

void TRulerBox::SetViewMax(double Value) {
    if (Value == FOptions.ViewMax) return;
    Paintcheck::Changing(this, "SetViewMax");
    FOptions.ViewMax = Value;
    AdjustViewLimits();
    for (TRulerGrip& g : FGrips)
        g.Max = Value;
    Update();
}

void TRulerBox::SetFitInView(bool Value) {
    if (Value == FOptions.FitInView) return;
    FOptions.FitInView = Value;
    Update();
}

void TRulerBox::SetHexLabels(bool Value) {
    if (Value == FOptions.HexLabels) return;
    FOptions.HexLabels = Value;
    Update();
}

// ---------------------------------------------------------------------------------------------------
// Grips

bool TRulerBox::GripIndex(int32_t Index) const {
    if (Index < 0) throw EListError(Sysutils::Format("List index out of bounds (%d)", Index));
    return Index < GetGripsCount();
}

void TRulerBox::SetGripsCount(int32_t Value) {
    Value = std::max(Value, 0);
    if (Value == GetGripsCount()) return;
    Paintcheck::Changing(this, "SetGripsCount");
    TRulerGrip fresh;
    fresh.Color = FOptions.Background;
    fresh.Min = FOptions.ViewMin;
    fresh.Max = FOptions.ViewMax;
    FGrips.resize(size_t(Value), fresh);
    if (FMouse.DraggedGrip >= Value) {
        FMouse.DraggedGrip = -1;
        StopAutoScroll();
    }
    Update();
}

double TRulerBox::GetGripsPos(int32_t Index) const {
    return GripIndex(Index) ? FGrips[size_t(Index)].Pos : 0;
}

void TRulerBox::RaisePosChange(int32_t Grip) {
    Paintcheck::Changing(this, "OnRulerPosChange");
    if (FOnRulerPosChange) FOnRulerPosChange(this, Grip);
}

void TRulerBox::SetGripsPos(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    Paintcheck::Changing(this, "SetGripsPos");
    FGrips[size_t(Index)].Pos = Value;
    AdjustGripLimits(Index);
    // A handler of the limited value's announcement may have taken the grip away.
    if (Index >= GetGripsCount()) return;
    RaisePosChange(Index);
    Update();
    PaintNow();
}

TColor TRulerBox::GetGripsCol(int32_t Index) const {
    return GripIndex(Index) ? FGrips[size_t(Index)].Color : TColor(0);
}

void TRulerBox::SetGripsCol(int32_t Index, TColor Value) {
    if (!GripIndex(Index)) return;
    FGrips[size_t(Index)].Color = Value;
    Update();
}

TGripKind TRulerBox::GetGripsKind(int32_t Index) const {
    return GripIndex(Index) ? FGrips[size_t(Index)].Kind : gkTriangle;
}

void TRulerBox::SetGripsKind(int32_t Index, TGripKind Value) {
    if (!GripIndex(Index)) return;
    FGrips[size_t(Index)].Kind = Value;
    Update();
}

double TRulerBox::GetGripsMin(int32_t Index) const {
    return GripIndex(Index) ? FGrips[size_t(Index)].Min : 0;
}

void TRulerBox::SetGripsMin(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    FGrips[size_t(Index)].Min = Value;
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

double TRulerBox::GetGripsMax(int32_t Index) const {
    return GripIndex(Index) ? FGrips[size_t(Index)].Max : 0;
}

void TRulerBox::SetGripsMax(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    FGrips[size_t(Index)].Max = Value;
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

void TRulerBox::AdjustGripLimits(int32_t Index) {
    if (Index < 0 || Index >= GetGripsCount()) return;
    const TRulerGrip& g = FGrips[size_t(Index)];
    if (g.Max <= g.Min) return;
    if (g.Pos < g.Min)
        SetGripsPos(Index, g.Min);
    else if (g.Pos > g.Max)
        SetGripsPos(Index, g.Max);
}

// ---------------------------------------------------------------------------------------------------
// Geometry

int32_t TRulerBox::GetRulerHeight() const {
    return FOptions.Ruler ? int32_t(System::Trunc(std::abs(GetFont()->GetHeight()) * 1.7)) + 3 : 0;
}

double TRulerBox::GetWidthInUnit() const {
    return GetWidth() / FView.DotPerUnit;
}

int32_t TRulerBox::GetXGripPos(int32_t Index) const {
    if (!GripIndex(Index)) return 0;
    const double a = System::Round((FGrips[size_t(Index)].Pos - FView.ViewPos) * FView.DotPerUnit);
    return int32_t(std::clamp(a, double(INT32_MIN / 2), double(INT32_MAX / 2)));
}

std::vector<TPoint> TRulerBox::GetGripPoly(int32_t Index) {
    if (!GripIndex(Index)) return {};
    EnsureLayout();
    return FLayout.Grips[size_t(Index)].Points;
}

TRect TRulerBox::GetGripRect(int32_t Index) {
    if (!GripIndex(Index)) return TRect{};
    EnsureLayout();
    return FLayout.Grips[size_t(Index)].Bounds;
}

int32_t TRulerBox::GetClickedGrip(int32_t X, int32_t Y) {
    EnsureLayout();
    for (size_t i = FLayout.Grips.size(); i-- > 0;) {
        const TRect& r = FLayout.Grips[i].Bounds;
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return int32_t(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Messages

void TRulerBox::WMPaint(TWMPaint& Message) {
    if (Message.DC() == nullptr) EnsureLayout();
    InheritedMessage(Message.Message);
}

void TRulerBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    Update();
}

void TRulerBox::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 0;
}

void TRulerBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    Update();
}

void TRulerBox::Paint() {
    GetCanvas()->Draw(0, 0, FPicture.get());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TRulerBox::ClassTypeInfo() {
    static const TClassInfo info(
        "TRulerBox", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TRulerBox, ViewPos),
         KELVOR_PROPERTY(TRulerBox, Background).SetDefault(int32_t(clBtnFace)),
         KELVOR_PROPERTY(TRulerBox, GripBaseDim).SetDefault(12),
         KELVOR_PROPERTY(TRulerBox, GripsDir).SetDefault(gdUp),
         KELVOR_PROPERTY(TRulerBox, Ruler).SetDefault(1), KELVOR_PROPERTY(TRulerBox, DotPerUnit),
         KELVOR_PROPERTY(TRulerBox, Frequency), KELVOR_PROPERTY(TRulerBox, LabelFreq),
         KELVOR_PROPERTY(TRulerBox, RulerColor).SetDefault(int32_t(clBtnFace)),
         KELVOR_PROPERTY(TRulerBox, RulerDir).SetDefault(rdHorizontal), KELVOR_PROPERTY(TRulerBox, ViewMin),
         KELVOR_PROPERTY(TRulerBox, ViewMax), KELVOR_PROPERTY(TRulerBox, FitInView).SetDefault(0),
         KELVOR_PROPERTY(TRulerBox, GripsCount).SetDefault(1),
         KELVOR_PROPERTY(TRulerBox, HexLabels).SetDefault(0),
         KELVOR_PROPERTY(TRulerBox, Width).SetDefault(300),
         KELVOR_PROPERTY(TRulerBox, Height).SetDefault(40)},
        TypInfo::ComponentFactory<TRulerBox>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool RulerBoxRegistered =
    (Classes::RegisterClass(TRulerBox::ClassTypeInfo()), true);
