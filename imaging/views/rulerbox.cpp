// The ruler box: construction, properties, grips and their limits, and the messages.
#include "imaging/views/rulerbox.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <cmath>

// Draws a ruler with movable grips, whose positions are kept in ruler units and turned into pixels
// by the view position and the dots per unit. Options, state, events and the computed layout are
// all held in FParts. The setters store through it and then call Update, which refits the scale if
// asked, limits the view and reports the change. Geometry queries and hit tests call EnsureLayout
// before they read the layout, while Paint just copies the prepared picture. A grip moved outside
// its own limits is brought back and announced through OnRulerPosChange.
KELVOR_ENUM_TYPEINFO(TGripsDir, "gdUp", "gdDown")
KELVOR_ENUM_TYPEINFO(TRulerDir, "rdHorizontal", "rdVertical")
KELVOR_ENUM_TYPEINFO(TGripKind, "gkTriangle", "gkLeftTriangle", "gkRightTriangle", "gkArrow", "gkArrow2")

const TMessageTable& TRulerBox::ClassMessages() {
    // Built on the first call and chained to the table of TCustomControl, which covers the
    // messages not listed here.
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_SIZE, TRulerBox::WMSize), KELVOR_ON(WM_ERASEBKGND, TRulerBox::WMEraseBkgnd),
         KELVOR_ON(WM_TIMER, TRulerBox::WMTimer), KELVOR_ON(CM_FONTCHANGED, TRulerBox::CMFontChanged)});
    return t;
}

TRulerBox::TRulerBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle += TControlStyle{csOpaque};
    // The picture is created before SetBounds and SetGripsCount, since both can lead to an update
    // of the ruler.
    FPicture = std::make_unique<TBitmap>();
    FPicture->SetPixelFormat(pf24bit);
    SetBounds(FLeft, FTop, 300, 40);
    // Goes through the setter so that the first grip takes its colour and limits from the options.
    SetGripsCount(1);
}

TRulerBox::~TRulerBox() {
    // Auto-scrolling ends while the members it works with still exist.
    StopAutoScroll();
}

// ---------------------------------------------------------------------------------------------------
// Changes

void TRulerBox::PaintNow() {
    // The qualification matters: the ruler's own Update recalculates the scale and limits, while
    // the inherited one paints what is pending at once.
    TWinControl::Update();
}

bool TRulerBox::ScaleUsable() const {
    // Zero, negative and NaN scales fail the first test, infinity the second. Code that divides by
    // the scale relies on this check.
    const double dpu = FParts.State().View.DotPerUnit;
    return dpu > 0 && std::isfinite(dpu);
}

int32_t TRulerBox::Extent() const {
    // The length along the ruler's direction in pixels, never negative.
    return std::max(FParts.Options().RulerDir == rdHorizontal ? GetWidth() : GetHeight(), 0);
}

void TRulerBox::Loaded() {
    // The inherited call comes first because it ends the loading state; until then Update skips
    // the fit and AdjustViewLimits returns at once.
    TCustomControl::Loaded();
    Update();
}

void TRulerBox::Update() {
    // With FitInView the scale follows from the width: 300 pixels over a range of 0 to 10 give 30
    // dots per unit. The new scale is stored directly, because SetDotPerUnit would call Update
    // again.
    const TRulerBoxOptions& o = FParts.Options();
    if (o.FitInView && !ComponentState().Contains(csLoading)) {
        // An empty or reversed range has no scale to fit: the one there is stays.
        const double dpu = GetWidth() / (o.ViewMax - o.ViewMin);
        if (dpu > 0 && std::isfinite(dpu))
            FParts.Set(KELVOR_PART(State.View.DotPerUnit), dpu, "SetDotPerUnit", pcNone);
        // Must follow the new scale, since the width in units that limits the position depends on
        // it.
        AdjustViewLimits();
    }
    FParts.Changed("Update");
}

void TRulerBox::AdjustViewLimits() {
    // A stored ruler comes back as it was written: the limits are not applied to values read one by one
    // (a range narrower than the view gives each order of reading another position).
    if (ComponentState().Contains(csLoading)) return;
    const TRulerBoxOptions& o = FParts.Options();
    // GetWidthInUnit divides by the scale, so an unusable one has to be turned away before the
    // limits are computed.
    if (o.ViewMin >= o.ViewMax || !ScaleUsable()) return;
    // Keeps the visible stretch inside the range. With a range of 0 to 100 and 30 units visible, a
    // position of 90 becomes 70 and one of -5 becomes 0.
    double pos = FParts.State().View.ViewPos;
    if (pos < o.ViewMin)
        pos = o.ViewMin;
    else if (pos > o.ViewMax - GetWidthInUnit())
        pos = o.ViewMax - GetWidthInUnit();
    // Stored directly: SetViewPos calls this method and would come back here.
    FParts.Set(KELVOR_PART(State.View.ViewPos), pos, "SetViewPos", pcNone);
}

// ---------------------------------------------------------------------------------------------------
// Properties: each stores its value and updates the ruler (Update), which lays it out again before the
// next paint.

void TRulerBox::SetViewPos(double Value) {
    if (!FParts.Set(KELVOR_PART(State.View.ViewPos), Value, "SetViewPos", pcNone)) return;
    AdjustViewLimits();
    Update();
}

void TRulerBox::SetBackground(TColor Value) {
    if (FParts.Set(KELVOR_PART(Options.Background), Value, "SetBackground", pcNone)) Update();
}

void TRulerBox::SetGripBaseDim(int32_t Value) {
    if (FParts.Set(KELVOR_PART(Options.GripBaseDim), Value, "SetGripBaseDim", pcNone)) Update();
}

void TRulerBox::SetGripsDir(TGripsDir Value) {
    if (FParts.Set(KELVOR_PART(Options.GripsDir), Value, "SetGripsDir", pcNone)) Update();
}

void TRulerBox::SetRuler(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.Ruler), Value, "SetRuler", pcNone)) Update();
}

void TRulerBox::SetDotPerUnit(double Value) {
    if (Value == FParts.State().View.DotPerUnit) return;
    // In the designer a fitted scale is derived from the width, so a typed value is ignored.
    if (FParts.Options().FitInView && ComponentState().Contains(csDesigning)) return;
    FParts.Set(KELVOR_PART(State.View.DotPerUnit), Value, "SetDotPerUnit", pcNone);
    Update();
}

void TRulerBox::SetFrequency(double Value) {
    if (FParts.Set(KELVOR_PART(Options.Frequency), Value, "SetFrequency", pcNone)) Update();
}

void TRulerBox::SetLabelFreq(double Value) {
    if (FParts.Set(KELVOR_PART(Options.LabelFreq), Value, "SetLabelFreq", pcNone)) Update();
}

void TRulerBox::SetRulerColor(TColor Value) {
    if (FParts.Set(KELVOR_PART(Options.RulerColor), Value, "SetRulerColor", pcNone)) Update();
}

void TRulerBox::SetRulerDir(TRulerDir Value) {
    if (FParts.Set(KELVOR_PART(Options.RulerDir), Value, "SetRulerDir", pcNone)) Update();
}

void TRulerBox::SetViewMin(double Value) {
    if (!FParts.Set(KELVOR_PART(Options.ViewMin), Value, "SetViewMin", pcNone)) return;
    AdjustViewLimits();
    // Each grip's lower limit is overwritten, including one set through SetGripsMin. The grips'
    // positions are not touched here.
    for (size_t i = 0; i < FParts.State().Grips.size(); ++i)
        FParts.Set(KELVOR_PART(State.Grips[i].Min), Value, "SetViewMin", pcNone);
    Update();
}

void TRulerBox::SetViewMax(double Value) {
    if (!FParts.Set(KELVOR_PART(Options.ViewMax), Value, "SetViewMax", pcNone)) return;
    AdjustViewLimits();
    // As in SetViewMin, this replaces individual upper limits and leaves the positions as they
    // are.
    for (size_t i = 0; i < FParts.State().Grips.size(); ++i)
        FParts.Set(KELVOR_PART(State.Grips[i].Max), Value, "SetViewMax", pcNone);
    Update();
}

void TRulerBox::SetFitInView(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.FitInView), Value, "SetFitInView", pcNone)) Update();
}

void TRulerBox::SetHexLabels(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.HexLabels), Value, "SetHexLabels", pcNone)) Update();
}

// ---------------------------------------------------------------------------------------------------
// Grips

bool TRulerBox::GripIndex(int32_t Index) const {
    // A negative index raises an error, but one past the end only gives false: getters then answer
    // a neutral value and setters do nothing.
    if (Index < 0) throw EListError(Sysutils::Format("List index out of bounds (%d)", Index));
    return Index < GetGripsCount();
}

void TRulerBox::SetGripsCount(int32_t Value) {
    Value = std::max(Value, 0);
    if (Value == GetGripsCount()) return;
    // Only added grips are copies of this one; resize leaves the existing grips as they are and
    // drops surplus ones from the end.
    TRulerGrip fresh;
    fresh.Color = FParts.Options().Background;
    fresh.Min = FParts.Options().ViewMin;
    fresh.Max = FParts.Options().ViewMax;
    std::vector<TRulerGrip> grips = FParts.State().Grips;
    grips.resize(size_t(Value), fresh);
    FParts.Set(KELVOR_PART(State.Grips), std::move(grips), "SetGripsCount", pcNone);
    // A drag of a grip that no longer exists must end, or later steps would use an index out of
    // range. With no drag the index is -1, which never passes this test.
    if (FParts.State().Mouse.DraggedGrip >= Value) {
        FParts.Set(KELVOR_PART(State.Mouse.DraggedGrip), -1, "SetGripsCount", pcNone);
        StopAutoScroll();
    }
    Update();
}

double TRulerBox::GetGripsPos(int32_t Index) const {
    return GripIndex(Index) ? FParts.State().Grips[size_t(Index)].Pos : 0;
}

void TRulerBox::RaisePosChange(int32_t Grip) {
    FParts.Fire(FParts.Events().OnRulerPosChange, "OnRulerPosChange", this, Grip);
}

void TRulerBox::SetGripsPos(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    // Stored, limited and announced even when it holds the value already.
    FParts.Mutate("SetGripsPos", pcNone, [&] {
        FParts.Set(KELVOR_PART(State.Grips[size_t(Index)].Pos), Value, "SetGripsPos", pcNone);
        // An out-of-range value re-enters this method with the limit. With a maximum of 10,
        // setting 12 stores 12, then 10; the inner call raises the event and the outer one raises
        // it again, with 10 in place.
        AdjustGripLimits(Index);
        // A handler of the limited value's announcement may have taken the grip away.
        if (Index >= GetGripsCount()) return;
        RaisePosChange(Index);
        Update();
    });
}

TColor TRulerBox::GetGripsCol(int32_t Index) const {
    return GripIndex(Index) ? FParts.State().Grips[size_t(Index)].Color : TColor(0);
}

void TRulerBox::SetGripsCol(int32_t Index, TColor Value) {
    if (!GripIndex(Index)) return;
    FParts.Set(KELVOR_PART(State.Grips[size_t(Index)].Color), Value, "SetGripsCol", pcNone);
    Update();
}

TGripKind TRulerBox::GetGripsKind(int32_t Index) const {
    return GripIndex(Index) ? FParts.State().Grips[size_t(Index)].Kind : gkTriangle;
}

void TRulerBox::SetGripsKind(int32_t Index, TGripKind Value) {
    if (!GripIndex(Index)) return;
    FParts.Set(KELVOR_PART(State.Grips[size_t(Index)].Kind), Value, "SetGripsKind", pcNone);
    Update();
}

double TRulerBox::GetGripsMin(int32_t Index) const {
    return GripIndex(Index) ? FParts.State().Grips[size_t(Index)].Min : 0;
}

void TRulerBox::SetGripsMin(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    FParts.Set(KELVOR_PART(State.Grips[size_t(Index)].Min), Value, "SetGripsMin", pcNone);
    // Each grip is checked, not just this one; those within their limits are left alone and raise
    // no event.
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

double TRulerBox::GetGripsMax(int32_t Index) const {
    return GripIndex(Index) ? FParts.State().Grips[size_t(Index)].Max : 0;
}

void TRulerBox::SetGripsMax(int32_t Index, double Value) {
    if (!GripIndex(Index)) return;
    FParts.Set(KELVOR_PART(State.Grips[size_t(Index)].Max), Value, "SetGripsMax", pcNone);
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

void TRulerBox::AdjustGripLimits(int32_t Index) {
    if (Index < 0 || Index >= GetGripsCount()) return;
    const TRulerGrip& g = FParts.State().Grips[size_t(Index)];
    // Equal or reversed limits mean no limiting. This also ends the recursion with SetGripsPos,
    // because either limit is then a valid position.
    if (g.Max <= g.Min) return;
    if (g.Pos < g.Min)
        SetGripsPos(Index, g.Min);
    else if (g.Pos > g.Max)
        SetGripsPos(Index, g.Max);
}

// ---------------------------------------------------------------------------------------------------
// Geometry

int32_t TRulerBox::GetRulerHeight() const {
    // Derived from the font's height, whose sign is dropped since it may be negative: a height of
    // -11 gives 18.7, cut to 18, plus 3, so 21. A hidden ruler takes no height.
    return FParts.Options().Ruler ? int32_t(System::Trunc(std::abs(GetFont()->GetHeight()) * 1.7)) + 3 : 0;
}

double TRulerBox::GetWidthInUnit() const {
    // The visible width in ruler units; callers must make sure first that the scale is usable.
    return GetWidth() / FParts.State().View.DotPerUnit;
}

int32_t TRulerBox::GetXGripPos(int32_t Index) const {
    if (!GripIndex(Index)) return 0;
    // Pixels from the view's start: a grip at 5 with the view at 2 and 10 dots per unit lies at
    // 30.
    const double a = System::Round((FParts.State().Grips[size_t(Index)].Pos - FParts.State().View.ViewPos) *
                                   FParts.State().View.DotPerUnit);
    // Far-off grips are held at half the integer range, which keeps the conversion valid and
    // leaves room to add offsets without overflow.
    return int32_t(std::clamp(a, double(INT32_MIN / 2), double(INT32_MAX / 2)));
}

std::vector<TPoint> TRulerBox::GetGripPoly(int32_t Index) {
    if (!GripIndex(Index)) return {};
    // The layout may be out of date after a setter, so it is brought up to date before its points
    // are read.
    EnsureLayout();
    return FParts.Layout().Grips[size_t(Index)].Points;
}

TRect TRulerBox::GetGripRect(int32_t Index) {
    if (!GripIndex(Index)) return TRect{};
    EnsureLayout();
    return FParts.Layout().Grips[size_t(Index)].Bounds;
}

int32_t TRulerBox::GetClickedGrip(int32_t X, int32_t Y) {
    EnsureLayout();
    // Searched from the last grip down, so where grips overlap the higher index wins. Right and
    // bottom edges are outside: bounds from 10 to 20 are hit at 19 but not at 20.
    for (size_t i = FParts.Layout().Grips.size(); i-- > 0;) {
        const TRect& r = FParts.Layout().Grips[i].Bounds;
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return int32_t(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Messages

void TRulerBox::LayOutUpdateArea(const TRect&) {
    // The area is ignored; the layout is brought up to date as a whole.
    EnsureLayout();
}

void TRulerBox::WMSize(TMessage& Message) {
    // The inherited handling goes first, so that Update fits the scale to the new size.
    InheritedMessage(Message);
    Update();
}

void TRulerBox::WMEraseBkgnd(TMessage& Message) {
    // The inherited erasing is left out, as the control is opaque and Paint draws the picture over
    // it.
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
    // The defaults for GripsCount, Width and Height repeat what the constructor sets (1, 300 and
    // 40). Change them together, because a value equal to its default is normally left out of the
    // stored form and comes back from the constructor.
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
